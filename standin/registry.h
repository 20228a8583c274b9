#pragma once
// The live web views and controllers, each under a serial number. Work posted for an object finds it again by
// its number, so a queued item never keeps an object alive (the end-of-process report shows only the
// program's references) and never reaches a deleted one.

#include <cstdint>
#include <vector>

namespace standin {

// Numbers are never reused, so the number of an object that is gone finds nothing.
inline uint64_t nextSerial() {
    static uint64_t next = 1;
    return next++;
}

// The live objects of class T, which answers serial().
template <class T> class Registry {
  public:
    static void add(T* object) { objects().push_back(object); }
    static void remove(T* object) { std::erase(objects(), object); }

    static T* find(uint64_t serial) {
        for (T* object : objects()) {
            if (object->serial() == serial)
                return object;
        }
        return nullptr;
    }

    static const std::vector<T*>& all() { return objects(); }

  private:
    // Never freed: the end of the process may come after static destructors have run.
    static std::vector<T*>& objects() {
        static auto* list = new std::vector<T*>;
        return *list;
    }
};

} // namespace standin
