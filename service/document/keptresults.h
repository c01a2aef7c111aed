#pragma once
// What the derivations keep of a studio between calls (the last index each made, so that
// the next page or change starts from it) registers here how to let go of it. Sign-out
// drops every one: nothing of a studio stays in memory once its document is gone.

#include <functional>

namespace kept {

// `drop` runs at every forgetAll(), on the thread that calls it.
void onForget(std::function<void()> drop);
void forgetAll();

// The program's one T, made at its first use and made afresh at every forgetAll().
template <class T>
T &one()
{
    static T *const made = [] {
        auto *t = new T;
        onForget([t] { *t = T(); });
        return t;
    }();
    return *made;
}

} // namespace kept
