/*
 * Holds a process-wide list of callbacks that forgetAll() runs in the order they were registered;
 * entries are never removed, so each runs again at every call.
 */
#include "service/document/keptresults.h"

#include <mutex>
#include <vector>

namespace kept {

namespace {
struct Registry {
    std::mutex lock;
    std::vector<std::function<void()>> drops;
};
Registry &registry()
{
    static Registry *const r = new Registry;   // never destroyed: exit order does not matter
    return *r;
}
} // namespace

void onForget(std::function<void()> drop)
{
    Registry &r = registry();
    const std::lock_guard hold(r.lock);
    r.drops.push_back(std::move(drop));
}

void forgetAll()
{
    Registry &r = registry();
    std::vector<std::function<void()>> drops;
    {
        // Copied so that the callbacks run unlocked: one that calls onForget() would otherwise
        // deadlock.
        const std::lock_guard hold(r.lock);
        drops = r.drops;
    }
    for (const auto &drop : drops)
        drop();
}

} // namespace kept
