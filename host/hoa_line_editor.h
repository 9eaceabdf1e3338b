// Line editing and history for the console on a terminal. The console asks
// for an editor only when its input is a terminal; a build without an
// editing library (or a platform without one) gets none and the console
// reads plain lines, exactly as on a pipe.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hoa {

class LineEditor {
public:
    virtual ~LineEditor() = default;
    // Takes what the terminal has ready (call when the input is readable);
    // each line completed adds to *lines. False at end of input (Ctrl-D).
    virtual bool Read(std::vector<std::string>* lines) = 0;
    // Call before waiting for input: once a line has been taken (and its
    // answer printed), shows the prompt for the next one.
    virtual void AwaitLine() = 0;
};

// An editor on the terminal fd with the given prompt, or null when line
// editing is not available. The terminal is restored when it is destroyed.
std::unique_ptr<LineEditor> OpenLineEditor(int fd, const char* prompt);

}  // namespace hoa
