# The one test of a build configured without GoogleTest: it fails and says why.
message(FATAL_ERROR
  "GoogleTest was not found when this build was configured, so no test was built. "
  "Install it (sudo apt-get install -y libgtest-dev) and configure again (cmake --preset default).")
