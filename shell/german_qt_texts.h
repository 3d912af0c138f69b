#pragma once

class QCoreApplication;

/// Makes Qt's own texts German, whatever the session's language: the editor's context menu, the
/// standard buttons. Loads Qt's German translation into `application`, which owns it; returns
/// false when it isn't installed (Qt's texts then stay English).
bool installGermanQtTexts(QCoreApplication& application);
