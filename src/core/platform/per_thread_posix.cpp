// Per-thread slots on POSIX systems: pthread keys, whose destructor runs for
// each thread's value when the thread ends.
#include <pthread.h>

#include <new>

#include "core/platform/per_thread.h"

namespace bookloom {

PerThreadSlot::PerThreadSlot(void (*destroy)(void*)) : destroy_(destroy) {
  pthread_key_t key;
  if (::pthread_key_create(&key, destroy_) != 0) throw std::bad_alloc();
  key_ = static_cast<unsigned long>(key);
}

void* PerThreadSlot::Get() const { return ::pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void PerThreadSlot::Set(void* value) {
  if (::pthread_setspecific(static_cast<pthread_key_t>(key_), value) != 0) {
    destroy_(value);
    throw std::bad_alloc();
  }
}

}  // namespace bookloom
