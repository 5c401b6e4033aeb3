// Per-thread slots on Windows: fiber-local storage, whose callback the
// system calls for each thread's value when the thread ends. The callback
// gets the value alone, so the value stored is a holder that knows its
// deleter.
#include <windows.h>

#include <new>

#include "core/platform/per_thread.h"

namespace bookloom {

namespace {

struct Holder {
  void (*destroy)(void*);
  void* value;
};

void NTAPI Release(void* stored) {
  const Holder* holder = static_cast<Holder*>(stored);
  holder->destroy(holder->value);
  delete holder;
}

}  // namespace

PerThreadSlot::PerThreadSlot(void (*destroy)(void*)) : destroy_(destroy) {
  const DWORD index = ::FlsAlloc(Release);
  if (index == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
  key_ = index;
}

void* PerThreadSlot::Get() const {
  const auto* holder = static_cast<const Holder*>(::FlsGetValue(static_cast<DWORD>(key_)));
  return holder != nullptr ? holder->value : nullptr;
}

void PerThreadSlot::Set(void* value) {
  Holder* holder = new (std::nothrow) Holder{destroy_, value};
  if (holder == nullptr || !::FlsSetValue(static_cast<DWORD>(key_), holder)) {
    delete holder;
    destroy_(value);
    throw std::bad_alloc();
  }
}

}  // namespace bookloom
