// While the UI thread waits for work it cannot do itself (a search for units
// runs on a helper thread so the wait window stays painted), it runs the
// event loop for painting only. Nothing of the program may run re-entrantly
// meanwhile: the message pump and the timers hold back while UiBusy is on,
// and a close request is refused. UI thread only.
#pragma once

namespace quadrel::qt {

class UiBusy {
public:
    static bool on() { return depth_ > 0; }

    // Marks the UI thread busy for its lifetime.
    class Scope {
    public:
        Scope() { ++depth_; }
        ~Scope() { --depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static inline int depth_ = 0;
};

}  // namespace quadrel::qt
