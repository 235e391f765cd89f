// Write-out: the T command copies the document text to a file or a printer.
#pragma once

#include "core/viewer_core.hpp"

namespace selfdoc {

ReentryPoint writeDocument(Viewer& viewer);

}  // namespace selfdoc
