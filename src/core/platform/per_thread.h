#pragma once
// One object per thread, made on first use and deleted when its thread ends:
// what a thread_local object with a destructor would be. Such objects are
// kept out of thread_local because on Windows GCC emulates thread-local
// storage and frees it before the destructors of thread_local objects run,
// which then work on freed memory. The system's own per-thread slots
// (pthread keys, fiber-local storage) hand each thread's object to its
// deleter instead. A slot lives as long as the process.
namespace bookloom {

class PerThreadSlot {
 public:
  // destroy deletes a thread's value when the thread ends.
  explicit PerThreadSlot(void (*destroy)(void*));
  PerThreadSlot(const PerThreadSlot&) = delete;
  PerThreadSlot& operator=(const PerThreadSlot&) = delete;

  // The calling thread's value; nullptr before Set.
  void* Get() const;
  void Set(void* value);

 private:
  void (*destroy_)(void*);
  unsigned long key_ = 0;
};

template <typename T>
class PerThread {
 public:
  PerThread() : slot_([](void* value) { delete static_cast<T*>(value); }) {}

  // The calling thread's object, made on its first call.
  T& Get() {
    if (void* value = slot_.Get()) return *static_cast<T*>(value);
    T* made = new T();
    slot_.Set(made);  // deletes made when it fails
    return *made;
  }

 private:
  PerThreadSlot slot_;
};

}  // namespace bookloom
