# Every float operation must round to 32 bits exactly as written: no fused
# multiply-add, and SSE instead of x87 extended precision on 32-bit x86.
function(strokeseg_float_flags target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise /arch:SSE2)
  else()
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  endif()
endfunction()
