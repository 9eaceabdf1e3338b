# Cross-compiling for 32-bit Windows (i386) with mingw-w64, POSIX thread model.
# The runtime is linked statically, so the programs import system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KX3_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KX3_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX3_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KX3_MINGW_TRIPLET}-windres)

# Appended, not set: a prefix given on the command line (the cross-built
# libsodium) must stay visible.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KX3_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static: -static-libgcc -static-libstdc++ alone still import libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine.
find_program(KX3_WINE wine)
if(KX3_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KX3_WINE}")
endif()
