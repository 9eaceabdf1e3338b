// Builds without an editing library: the console reads plain lines.
#include "hoa_line_editor.h"

namespace hoa {

std::unique_ptr<LineEditor> OpenLineEditor(int /*fd*/, const char* /*prompt*/) { return nullptr; }

}  // namespace hoa
