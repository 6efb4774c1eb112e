#pragma once
// Included by the test mains, once per test program.
//
// OpenSSL keeps per-thread state for Qt Network's connection thread; when a
// test process ends soon after a TLS connection, that thread's state can still
// be held and LeakSanitizer reports it. The program never calls OpenSSL itself.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}
