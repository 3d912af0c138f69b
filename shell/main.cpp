#include <cstdio>

#include "shell/application.h"
#include "shell/display_platform.h"
#include "shell/root.h"

int main(int argc, char** argv) {
  choosePlatform();
  // Qt sees only the program's name, so that a file called "-reverse" is watched, not obeyed.
  char programName[] = "zeilwacht";
  char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
  int qtArgc = 1;
  Application application(qtArgc, qtArgv);
  const QByteArray note = platformNote(Application::platformName());
  std::fputs(note.constData(), stderr);

  Tf_root window(argc, argv);
  window.show();
  return application.exec();
}
