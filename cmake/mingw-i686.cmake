set(KESTRIX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The oldest Windows the 32-bit programs run on: Windows XP SP3 (NT 5.1).
set(KESTRIX_WINDOWS_FLOOR 0x0501)
# The tests run under the wine64 of the private 32-bit Wine tree (scripts/setup-wine32), which
# hands every 32-bit program to its i386 Wine under qemu-i386.
if(DEFINED ENV{KESTRIX_WINE32_ROOT})
  set(kestrix_wine32_root $ENV{KESTRIX_WINE32_ROOT})
else()
  set(kestrix_wine32_root /opt/kestrix-wine32)
endif()
set(KESTRIX_WINE ${kestrix_wine32_root}/usr/lib/wine/wine64 CACHE FILEPATH "The wine64 that runs the Windows tests")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
