#pragma once

// Flushes standard output and tells whether everything printed reached it: 0, or the errno of the
// failure. EPIPE means its reader went away (`| head`): the program then ends, after its
// clean-up, by SIGPIPE and without a word, as cat does. Any other error (a full disk, a closed
// standard output) lost output, which a program reports and fails for.
int FlushStandardOutput();
