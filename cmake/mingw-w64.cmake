# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads) compilers.
# The libraries CasovelOne links (Qt, SQLite, libzip, libxlsxwriter, curl, QtKeychain,
# GoogleTest) are looked for only under CASOVEL_WINDOWS_QT, CASOVEL_WINDOWS_PREFIX (or the
# CMAKE_PREFIX_PATH given) and MinGW's own root,
# never among the host's Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CASOVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CASOVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CASOVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CASOVEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${CASOVEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${CASOVEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT CASOVEL_WINDOWS_PREFIX AND DEFINED ENV{CASOVEL_WINDOWS_PREFIX})
  set(CASOVEL_WINDOWS_PREFIX $ENV{CASOVEL_WINDOWS_PREFIX})
endif()
if(NOT CASOVEL_WINDOWS_QT AND DEFINED ENV{CASOVEL_WINDOWS_QT})
  set(CASOVEL_WINDOWS_QT $ENV{CASOVEL_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${CASOVEL_MINGW_TRIPLET})
if(CASOVEL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CASOVEL_WINDOWS_PREFIX}/deps)
  # Qt has a cache folder of its own (CASOVEL_WINDOWS_QT), <prefix>/qt unless named.
  if(NOT CASOVEL_WINDOWS_QT)
    set(CASOVEL_WINDOWS_QT ${CASOVEL_WINDOWS_PREFIX}/qt)
  endif()
endif()
if(CASOVEL_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CASOVEL_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's run-time (libstdc++, libgcc, winpthread) stays shared, one copy for Qt and the
# program alike: a second, static copy in the executable would keep its own thread state.
