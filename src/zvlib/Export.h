#pragma once

// Shared libraries are built with hidden visibility; only what carries this
// mark is exported.
#define ZV_EXPORT __attribute__((visibility("default")))
