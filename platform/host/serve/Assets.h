// The files zarik-host serve carries inside it: the page (index.html, app.js,
// app.css, from web/) and the sample plan (sample-plan.json), embedded at
// build time by cmake/EmbedFiles.cmake.
#ifndef ZARIK_HOST_SERVE_ASSETS_H
#define ZARIK_HOST_SERVE_ASSETS_H

#include <string_view>

namespace host {

// The bytes of the embedded file of that name; empty for no such file.
std::string_view EmbeddedFile(std::string_view name);

}  // namespace host

#endif
