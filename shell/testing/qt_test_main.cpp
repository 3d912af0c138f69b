#include <QtGlobal>

#include <gtest/gtest.h>

#include "shell/application.h"

// Widget tests need one application object for the whole run; each test makes its own widgets.
// It is the program's own, so that its title, icon and error handling are what the tests see.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Offscreen unless told otherwise: no display is needed, not even to list the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  Application application(argc, argv);
  return RUN_ALL_TESTS();
}
