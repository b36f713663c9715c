// CSControl: the common base of buttons and knobs.
#pragma once

namespace quadrel::surface {

class CSControl {
public:
    virtual ~CSControl() = default;

protected:
    CSControl() = default;
};

}  // namespace quadrel::surface
