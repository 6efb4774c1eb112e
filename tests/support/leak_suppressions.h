#pragma once
// Included by the test mains, once per test program.
//
// OpenSSL keeps per-thread state for Qt Network's connection thread; when a
// test process ends soon after a TLS connection, that thread's state can still
// be held and LeakSanitizer reports it. The program never calls OpenSSL itself.
// Likewise Qt Multimedia loads a sound's samples on a thread of its own: a test
// process that ends while that load still runs (a busy machine) leaves the
// sample's buffers to that thread. Its frames show only in whole stacks, which
// the sound tests ask for (alerts/CMakeLists.txt).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n"
           "leak:libQt6Multimedia.so\n";
}
