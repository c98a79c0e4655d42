#pragma once

// The release text shown in the start-up banner: the product name, the platform and compiler it was built with, the
// source revision (marked "-dirty" when built from a modified tree) and the revision's commit time. Made at build time.
extern char const* const kq29_version_text;
