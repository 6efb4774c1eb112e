// Compiles nothing: it carries the precompiled headers the tests share.
