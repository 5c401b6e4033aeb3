#pragma once
// What each deflate engine (engine_libdeflate.cpp, engine_zlib.cpp) keeps
// per thread beyond deflate.h.
namespace bookloom::deflate_engine {

// Frees the calling thread's compressors.
void ReleaseThreadState();

}  // namespace bookloom::deflate_engine
