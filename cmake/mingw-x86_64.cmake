set(KESTRIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The oldest Windows the 64-bit programs run on: Windows XP x64 and Server 2003 x64 (NT 5.2).
set(KESTRIX_WINDOWS_FLOOR 0x0502)
# The tests run under the system's wine64.
set(KESTRIX_WINE /usr/lib/wine/wine64 CACHE FILEPATH "The wine64 that runs the Windows tests")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
