#pragma once

// Which vector forms the engines compile. Each stands beside a scalar twin that
// gives the same bits; configuring with VESK_SCALAR_ONLY compiles every vector
// form out, so the twins are built and tested too and their renders compared.
#if ! defined(VESK_SCALAR_ONLY) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #include <emmintrin.h>
 #define VESK_VECTOR_SSE2 1
#else
 #define VESK_VECTOR_SSE2 0
#endif

// Eight lanes where the compiler can build a routine for AVX2 beside the baseline;
// it is taken only on processors that have AVX2. Microsoft's compiler has no
// per-function targets, so it keeps to the four-lane forms.
#if VESK_VECTOR_SSE2 && (defined(__GNUC__) || defined(__clang__)) && ! defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define VESK_VECTOR_AVX2 1
#else
 #define VESK_VECTOR_AVX2 0
#endif
