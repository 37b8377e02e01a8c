// Built as a shared library named libcurl.so.4 that holds none of libcurl's
// functions: the binary must say so rather than crash when it finds it first.
