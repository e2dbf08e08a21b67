// What the leak checker reports of libraries whose memory it cannot follow. Linked into every test and fuzz target.

extern "C" const char* __lsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    return
        // Fontconfig stores its pointers as offsets, so the leak checker takes its live configuration for lost.
        "leak:libfontconfig.so\n"
        // ngtcp2 0.12 drops a few of its own small blocks when packets are lost and, above all, reordered, also on a
        // path that never changes: nothing of ours holds or frees them, and they go with the process.
        "leak:libngtcp2.so\n";
}
