// Permission checks bind root only through the read-only attribute; a test that needs
// them to bind runs its body here: in a child process that, under root, first becomes the
// unprivileged user "nobody" (65534).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// The body's result (0..125) as the child's exit code; 126 when the rights could not be
// given up, 127 when the child did not end normally.
inline int runUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 127;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
