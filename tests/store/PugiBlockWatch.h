// Watches the blocks pugixml's allocation functions give out while it lives (the document's text
// among them): which are still out, and which came back holding anything but zeros. The functions
// in place before (the program's own, which wipe what they free) still do the work.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <pugixml.hpp>

namespace testsupport {

class PugiBlockWatch
{
public:
    PugiBlockWatch()
    {
        s_live.clear();
        s_givenOut = 0;
        s_unwiped = 0;
        s_allocate = pugi::get_memory_allocation_function();
        s_deallocate = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions(allocate, deallocate);
    }
    ~PugiBlockWatch() { pugi::set_memory_management_functions(s_allocate, s_deallocate); }
    PugiBlockWatch(const PugiBlockWatch&) = delete;
    PugiBlockWatch& operator=(const PugiBlockWatch&) = delete;

    std::size_t GivenOut() const { return s_givenOut; }
    std::size_t Outstanding() const
    {
        const std::lock_guard lock(s_mutex);
        return s_live.size();
    }
    std::size_t GivenBackUnwiped() const { return s_unwiped; }

private:
    static void* allocate(std::size_t size)
    {
        void* block = s_allocate(size);
        if (block) {
            const std::lock_guard lock(s_mutex);
            s_live[block] = size;
            ++s_givenOut;
        }
        return block;
    }
    static void deallocate(void* block)
    {
        {
            const std::lock_guard lock(s_mutex);
            if (const auto live = s_live.find(block); live != s_live.end()) {
                const auto* bytes = static_cast<const unsigned char*>(block);
                for (std::size_t i = 0; i < live->second; ++i) {
                    if (bytes[i] != 0) {
                        ++s_unwiped;
                        break;
                    }
                }
                s_live.erase(live);
            }
        }
        s_deallocate(block);
    }

    static inline pugi::allocation_function s_allocate = nullptr;
    static inline pugi::deallocation_function s_deallocate = nullptr;
    static inline std::mutex s_mutex;
    static inline std::map<void*, std::size_t> s_live;
    static inline std::size_t s_givenOut = 0;
    static inline std::size_t s_unwiped = 0;
};

} // namespace testsupport
