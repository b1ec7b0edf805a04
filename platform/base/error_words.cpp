/*
 * Turns an errno value into a short reason in one of three languages. error_reason first searches
 * the table for the kind of use, then the common one, and finally falls back to the bare number.
 * The texts are fragments without a closing full stop, to be placed in a caller's sentence.
 */
#include "platform/error_words.h"

#include <cerrno>

namespace platform {

namespace {

// The position in `text` is the numeric value of Language, used unchecked, so the enum and these
// columns must keep the same order. A row with a text left out still compiles: the gap is a null
// pointer, which error_reason treats as no match.
struct Reason {
  int error;
  const char* text[3];  // English, German, French
};

// Reasons that depend on what was being done.
constexpr Reason kWriting[] = {
    {EACCES, {"writing there is not allowed (read-only)", "dort darf nicht geschrieben werden (schreibgeschützt)", "l'écriture n'y est pas permise (lecture seule)"}},
    {EPERM, {"writing there is not allowed (read-only)", "dort darf nicht geschrieben werden (schreibgeschützt)", "l'écriture n'y est pas permise (lecture seule)"}},
    {ENOENT, {"its folder does not exist", "der Ordner existiert nicht", "son dossier n'existe pas"}},
};
// Must have as many rows as kWriting: only arrays of the same type pass through the conditional in
// error_reason as an array, which find needs to deduce N.
constexpr Reason kReading[] = {
    {EACCES, {"access denied", "Zugriff verweigert", "accès refusé"}},
    {EPERM, {"access denied", "Zugriff verweigert", "accès refusé"}},
    {ENOENT, {"it does not exist", "existiert nicht", "n'existe pas"}},
};
// ENXIO and EPIPE share a text because a pipe without a reader can show up either when it is
// opened or when it is written to.
constexpr Reason kAlways[] = {
    {EROFS, {"the drive is read-only", "das Laufwerk ist schreibgeschützt", "le lecteur est en lecture seule"}},
    {ENOSPC, {"the disk is full", "der Datenträger ist voll", "le disque est plein"}},
    {EDQUOT, {"the disk is full (the user's quota is used up)", "der Datenträger ist voll (das Kontingent des Benutzers ist erschöpft)", "le disque est plein (le quota de l'utilisateur est épuisé)"}},
    {EFBIG, {"the file would be larger than allowed", "die Datei würde größer als erlaubt", "le fichier dépasserait la taille permise"}},
    {EISDIR, {"it is a folder, not a file", "ist ein Ordner, keine Datei", "c'est un dossier, pas un fichier"}},
    {ENXIO, {"nobody is reading the pipe", "niemand liest aus der Pipe", "personne ne lit le tube"}},
    {EPIPE, {"nobody is reading the pipe", "niemand liest aus der Pipe", "personne ne lit le tube"}},
    {ETXTBSY, {"it is held by another program", "wird von einem anderen Programm belegt", "il est utilisé par un autre programme"}},
    {EBUSY, {"it is held by another program", "wird von einem anderen Programm belegt", "il est utilisé par un autre programme"}},
    {ENOTDIR, {"a part of its path is no folder", "ein Teil des Pfades ist kein Ordner", "une partie du chemin n'est pas un dossier"}},
    {EIO, {"input/output error", "Ein-/Ausgabefehler", "erreur d'entrée/sortie"}},
    {ENOMEM, {"not enough memory", "nicht genügend Arbeitsspeicher", "mémoire insuffisante"}},
    {EMFILE, {"too many open files", "zu viele geöffnete Dateien", "trop de fichiers ouverts"}},
    {ENFILE, {"too many open files", "zu viele geöffnete Dateien", "trop de fichiers ouverts"}},
    {ELOOP, {"too many symbolic links", "zu viele symbolische Verknüpfungen", "trop de liens symboliques"}},
    {ENAMETOOLONG, {"its name is too long", "der Name ist zu lang", "son nom est trop long"}},
};

template <size_t N>
const char* find(const Reason (&reasons)[N], int error, int lang) {
  for (const Reason& r : reasons)
    if (r.error == error) return r.text[lang];
  return nullptr;
}

}  // namespace

std::string error_reason(int error, Language language, FileUse use) {
  const int lang = static_cast<int>(language);
  // The table for the use wins over kAlways. EACCES gives "access denied" for a read but "writing
  // there is not allowed (read-only)" for a write.
  if (const char* text = find(use == FileUse::Write ? kWriting : kReading, error, lang)) return text;
  if (const char* text = find(kAlways, error, lang)) return text;
  static constexpr const char* kSystemError[] = {"system error ", "Systemfehler ", "erreur système "};
  // An unlisted number is still reported: 200 in English gives "system error 200".
  return kSystemError[lang] + std::to_string(error);
}

}  // namespace platform
