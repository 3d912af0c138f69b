#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole run; each test makes its own widgets.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
