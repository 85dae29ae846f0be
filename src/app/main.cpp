/*
 * Passes control to the start-up code, whose result becomes the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return ui::run_application(argc, argv); }
