# Chooses the inflater behind InflateStream: ISA-L's on x86-64, where its fast decoder runs
# (its portable code, all there is elsewhere, is slower than zlib), zlib's on other targets.
# ISA-L comes from Debian's libisal-dev natively, and for the 64-bit Windows build from the
# static library scripts/build-isal-mingw64 makes (both installed by scripts/setup).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(kestrix_default_inflater isal)
else()
  set(kestrix_default_inflater zlib)
endif()
set(KESTRIX_INFLATER ${kestrix_default_inflater} CACHE STRING "The inflater behind InflateStream: isal or zlib")
set_property(CACHE KESTRIX_INFLATER PROPERTY STRINGS isal zlib)

if(KESTRIX_INFLATER STREQUAL "isal")
  if(WIN32)
    set(KESTRIX_ISAL_MINGW64 /opt/kestrix-isal-mingw64 CACHE PATH "ISA-L built for the 64-bit Windows build")
    set(isal_include ${KESTRIX_ISAL_MINGW64}/include)
    set(isal_library ${KESTRIX_ISAL_MINGW64}/lib/libisal.a)
    if(NOT EXISTS ${isal_include}/isa-l/igzip_lib.h OR NOT EXISTS ${isal_library})
      message(FATAL_ERROR "ISA-L for mingw-w64 is missing in ${KESTRIX_ISAL_MINGW64}: run scripts/setup")
    endif()
  else()
    find_path(isal_include isa-l/igzip_lib.h)
    find_library(isal_library isal)
    if(NOT isal_include OR NOT isal_library)
      message(FATAL_ERROR "ISA-L (libisal-dev) is missing: run scripts/setup")
    endif()
  endif()
  add_library(ISAL::ISAL UNKNOWN IMPORTED)
  set_target_properties(ISAL::ISAL PROPERTIES IMPORTED_LOCATION ${isal_library}
                                              INTERFACE_INCLUDE_DIRECTORIES ${isal_include})
elseif(NOT KESTRIX_INFLATER STREQUAL "zlib")
  message(FATAL_ERROR "KESTRIX_INFLATER must be isal or zlib, not ${KESTRIX_INFLATER}")
endif()
message(STATUS "Inflater: ${KESTRIX_INFLATER}")
