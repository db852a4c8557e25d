#pragma once

#include <QString>

// The help window's text, as HTML: what the mouse and the keys do, which device each port-list
// entry opens, and the pattern file's format.
QString HelpHtml();
