// The console's line editor on libedit (BSD licence), through its
// readline-compatible callback interface: the console keeps its own wait
// for input and for a stop request, and hands libedit one key at a time.
#include <editline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "hoa_line_editor.h"

namespace hoa {
namespace {

// The callback interface has one global state, so one editor at a time.
std::vector<std::string>* g_lines = nullptr;
bool g_ended = false;

extern "C" void OnLine(char* line) {
    if (!line) {  // Ctrl-D on an empty line
        g_ended = true;
        return;
    }
    if (*line) add_history(line);
    if (g_lines) g_lines->push_back(line);
    std::free(line);
}

class LibeditEditor : public LineEditor {
public:
    LibeditEditor(int fd, const char* prompt) : in_(fdopen(dup(fd), "r")), prompt_(prompt) {
        if (!in_) return;
        rl_readline_name = "kx3agent";
        rl_instream = in_;
        rl_outstream = stdout;
        rl_catch_signals = 0;  // stop signals stay the console's
        using_history();
        g_ended = false;
        rl_callback_handler_install(prompt, OnLine);
        installed_ = true;
    }
    ~LibeditEditor() override {
        if (installed_) rl_callback_handler_remove();
        if (in_) std::fclose(in_);
    }
    bool Usable() const { return installed_; }

    bool Read(std::vector<std::string>* lines) override {
        const size_t before = lines->size();
        g_lines = lines;
        rl_callback_read_char();
        g_lines = nullptr;
        if (lines->size() > before) lineTaken_ = true;
        return !g_ended;
    }

    // libedit leaves raw mode when it hands over a line; installing the
    // handler again takes the terminal back and shows the prompt.
    void AwaitLine() override {
        if (!lineTaken_) return;
        lineTaken_ = false;
        rl_callback_handler_install(prompt_, OnLine);
    }

private:
    FILE* in_;
    const char* prompt_;
    bool installed_ = false;
    bool lineTaken_ = false;
};

}  // namespace

std::unique_ptr<LineEditor> OpenLineEditor(int fd, const char* prompt) {
    auto editor = std::make_unique<LibeditEditor>(fd, prompt);
    if (!editor->Usable()) return nullptr;
    return editor;
}

}  // namespace hoa
