// The error line is German whatever language the system speaks, so the codes a file can give us
// carry our own German sentences. Anything rarer falls back to the C library's text, in German
// when a German locale is installed.

#include "platform/os_error_text.h"

#include <errno.h>
#include <string.h>

#include "platform/locale_handle.h"

namespace platform {
namespace {

// Gives a string literal, valid for the whole run, or nullptr for a code without a sentence here,
// which sends osErrorText on to the C library. A code added to the test's list of file errors
// needs a sentence no other code in that list has.
const char* ownText(int errorCode) {
  switch (errorCode) {
    case ENOENT:
      return "Die Datei oder das Verzeichnis existiert nicht.";
    case EACCES:
      return "Der Zugriff wurde verweigert.";
    case EPERM:
      return "Der Vorgang ist nicht zulässig.";
    case EISDIR:
      return "Der Pfad bezeichnet ein Verzeichnis.";
    case ENOTDIR:
      return "Ein Teil des Pfades ist kein Verzeichnis.";
    case ELOOP:
      return "Der Pfad enthält zu viele symbolische Verknüpfungen.";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang.";
    case EMFILE:
      return "Das Programm hat zu viele Dateien geöffnet.";
    case ENFILE:
      return "Im System sind zu viele Dateien geöffnet.";
    case ENOMEM:
      return "Es ist nicht genügend Arbeitsspeicher verfügbar.";
    case EIO:
      return "Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten.";
    case EROFS:
      return "Das Dateisystem ist schreibgeschützt.";
    case ETXTBSY:
      return "Die Datei wird gerade ausgeführt und ist belegt.";
    case EAGAIN:
      return "Die Ressource ist vorübergehend nicht verfügbar.";
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, as on Linux, a second label would be a duplicate case and
    // not compile.
    case EWOULDBLOCK:
      return "Die Ressource ist vorübergehend nicht verfügbar.";
#endif
    case EINTR:
      return "Der Vorgang wurde durch ein Signal unterbrochen.";
    case ENXIO:
      return "Das Gerät oder die Adresse existiert nicht.";
    case ENODEV:
      return "Das Gerät existiert nicht.";
    case EOVERFLOW:
      return "Die Datei ist zu groß für diesen Zugriff.";
    case EFBIG:
      return "Die Datei ist zu groß.";
    case EBUSY:
      return "Das Gerät oder die Ressource ist belegt.";
    case EINVAL:
      return "Ein Argument ist ungültig.";
    case EFAULT:
      return "Eine Speicheradresse ist ungültig.";
    case ESTALE:
      return "Der Verweis auf die Datei im Netzwerk ist veraltet.";
    case EBADF:
      return "Der Dateideskriptor ist ungültig.";
    case EDEADLK:
      return "Eine Verklemmung beim Sperren wurde vermieden.";
    case ENOLCK:
      return "Es sind keine Sperren mehr verfügbar.";
    case ETIMEDOUT:
      return "Die Zeit für den Vorgang ist abgelaufen.";
    case EOPNOTSUPP:
      return "Der Vorgang wird nicht unterstützt.";
    case ENOSPC:
      return "Auf dem Gerät ist kein Speicherplatz mehr frei.";
    case ENOTCONN:
      return "Die Verbindung zum Dateisystem besteht nicht.";
    case EHOSTDOWN:
      return "Der Rechner mit der Datei ist nicht erreichbar.";
    // Same sentence as for EHOSTDOWN, so the text alone doesn't tell which of the two codes it
    // came from.
    case EHOSTUNREACH:
      return "Der Rechner mit der Datei ist nicht erreichbar.";
    case ECONNREFUSED:
      return "Die Verbindung wurde abgelehnt.";
    case EREMOTEIO:
      return "Beim Zugriff über das Netzwerk ist ein Fehler aufgetreten.";
    case ECANCELED:
      return "Der Vorgang wurde abgebrochen.";
    case EKEYEXPIRED:
      return "Die Anmeldung für den Zugriff ist abgelaufen.";
    default:
      return nullptr;
  }
}

// The locale is passed in, so the process's own locale is neither used nor changed. The text is
// copied at once because a later strerror_l call may overwrite it; a null result becomes an empty
// string, which osErrorText replaces.
std::string systemText(int errorCode, locale_t locale) {
  const char* text = strerror_l(errorCode, locale);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

// Tries three sources in order: ownText, the C library, then a sentence built from the number.
// ENOENT returns at the first without creating a locale. The code comes by value, so a newlocale
// call that sets errno can't change which error is described.
std::string osErrorText(int errorCode) {
  if (const char* text = ownText(errorCode))
    return text;

  std::string text;
  // Each handle lives until the end of the whole if statement, so its locale outlasts the
  // systemText call that uses it. "C" is tried only when the German locale can't be created, not
  // when that locale gives an empty text.
  if (const LocaleHandle german(LC_ALL_MASK, "de_DE.UTF-8"); german) {
    text = systemText(errorCode, german.get());
  } else if (const LocaleHandle standard(LC_ALL_MASK, "C"); standard) {
    text = systemText(errorCode, standard.get());
  }
  // Reached empty when neither locale could be created or the library had no text; 4711 then gives
  // "Unbekannter Fehler 4711.", so the result is never empty.
  if (text.empty())
    text = "Unbekannter Fehler " + std::to_string(errorCode) + ".";
  return text;
}

}  // namespace platform
