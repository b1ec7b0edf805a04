// The check of a table's texts: each fault a person would read is named with its row, language
// and word, and sound rows of the three languages pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ui/text_check.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

// The captions a quoted name may stand for.
const std::vector<ui::TextRow> kCaptions = {
    {"STRING 19", "&Next >", "&Weiter >", "&Suivant >"},
    {"STRING 11", "Cancel", "Abbrechen", "Annuler"},
};

// As a module's table (whose access letters count).
std::vector<std::string> faults_of(const ui::TextRow& row) {
  return ui::text_faults(std::vector<ui::TextRow>{row}, kCaptions, "texttest");
}

TEST(TextCheck, SoundRowsPass) {
  const std::vector<ui::TextRow> rows = {
      {"r1", "Click on \"Next\" to proceed or on \"Cancel\" to close the wizard.",
       "Klicken Sie auf „Weiter“, um fortzufahren, oder auf „Abbrechen“, um den Assistenten zu schließen.",
       "Cliquez sur « Suivant » pour continuer ou sur « Annuler » pour fermer l'assistant."},
      {"r2", "Should the data version \"%1!s!\" be deleted once and for all?",
       "Soll der Datenstand „%1!s!“ endgültig gelöscht werden?",
       "La version de données « %1!s! » doit-elle être supprimée définitivement ?"},
      {"r3", "&Upload...", "Ü&bertragen...", "&Transférer..."},
      {"r4", "%d of %u files, 50 % done", "%d von %u Dateien, 50 % fertig", "%d fichiers sur %u, 50 % faits"},
      {"r5", "The file dect.ini is missing.", "Die Datei dect.ini fehlt.", ""},
      // Forms the checks must leave alone: a past "wurde", a noun as modifier, a translated name,
      // a letter as a code, an abbreviation, a file type before a clause's end.
      {"r6", "Contains the SIP user accounts (class D or E).", "Der Text wurde eingefügt, wie er eingefügt wurde.",
       "Contient les comptes utilisateur SIP internes."},
      {"r7", "Too many file directories are open", "Nr. und Name der Anlage", "N° de la SDA"},
      {"r8", "Cannot export: the name must end in .csv or .xml.",
       "Export nicht möglich: Der Dateiname muss auf .csv oder .xml enden.",
       "Impossible d'exporter : le nom doit se terminer par .csv ou .xml."},
      // Each language's marks and spacing, an abbreviation's stop beside none, apostrophes.
      {"r9", "Output calls with ext. call No.", "Gespräche mit Amtsrufnummer ausgeben", "Sortir les appels avec le n° externe"},
      {"r10", "Do you really want to delete the macro '%1!s!'?", "Wollen Sie das Makro „%1!s!“ wirklich löschen?",
       "Voulez-vous vraiment supprimer la macro « %1!s! » ?"},
      {"r11", "The users' settings are kept. Don't close the window:", "Die Einstellungen bleiben. Schließen Sie nicht:",
       "Les paramètres sont conservés. L'opération continue :"},
      {"r12", "Click \u201cNext\u201d to go on.", "Klicken Sie auf „Weiter“, um fortzufahren.", ""},
  };
  const auto faults = ui::text_faults(rows, kCaptions);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Each damaged text against its sound row: the fault names the row, the language and the word.
TEST(TextCheck, EachDamagedTextIsNamed) {
  struct Case {
    ui::TextRow row;
    std::string fault;  // a part of a fault wanted; empty: none
  };
  const Case cases[] = {
      // A word cut short, in each language, and a word of one letter.
      {{"w1", "Label data versio", "", ""}, "w1 [en]: 'versio' is no word"},
      {{"w2", "", "Verteilung der Amtstaste", ""}, ""},  // a word that stays a word: not a fault
      {{"w3", "", "Tastenfel", ""}, "w3 [de]: 'Tastenfel' is no word"},
      {{"w4", "", "", "entité/divisio"}, "w4 [fr]: 'divisio' is no word"},
      {{"w5", "", "Mit F5 melden Sie sich a.", ""}, "w5 [de]: 'a' is no word"},
      // Inserts: malformed, and differing between the languages of a row.
      {{"i1", "Delete \"%1!s!\"?", "„%1!!“ löschen?", ""}, "i1 [de]: a malformed insert '%1!!'"},
      {{"i2", "The file %1 is missing.", "Die Datei fehlt.", ""}, "i2 [de]: inserts none where English has %1"},
      {{"i3", "%s of %", "", ""}, "i3 [en]: a malformed insert '%'"},
      // A quoted name of no button in its language.
      {{"q1", "", "Klicken Sie auf „Weite“.", ""}, "q1 [de]: no button or caption \"Weite\""},
      {{"q2", "", "", "Cliquez sur « Suivan »."}, "q2 [fr]: no button or caption \"Suivan\""},
      {{"q3", "Click on \"Nex\".", "", ""}, "q3 [en]: no button or caption \"Nex\""},
      // A verb cut short at the end of a clause.
      {{"v1", "", "Klicken Sie auf „Abbrechen“, um den Assistenten zu schließe.", ""},
       "v1 [de]: 'zu schließe' where an infinitive is wanted"},
      {{"v2", "", "Der Name kann nicht geändert werde.", ""}, "v2 [de]: a first-person 'werde' at the end of a clause"},
      {{"v3", "", "", "Cliquez sur « Suivant » pour continue."}, "v3 [fr]: 'pour continue' where an infinitive is wanted"},
      {{"v4", "", "", "Cliquez sur « Annuler » pour le supprime."}, "v4 [fr]: 'pour supprime' where an infinitive is wanted"},
      {{"v5", "", "Möchten Sie das Makro „%1“ wirklich lösche?", ""}, "v5 [de]: a first-person 'lösche'"},
      {{"v6", "", "Klicken Sie auf „Durchsuchen“, um die Dateiauswahl zu öffne.", ""}, "v6 [de]: 'zu öffne'"},
      {{"v7", "", "", "Impossible de remplace « %1 » : %2"}, "v7 [fr]: 'Impossible de remplace'"},
      {{"v8", "", "", "Voulez-vous vraiment supprime ?"}, "v8 [fr]: 'vraiment supprime'"},
      {{"v9", "The folder belongs to another user; nothing was save.", "", ""}, "v9 [en]: 'was save'"},
      // A plural cut to its singular after a plural article or before its plural adjective.
      {{"p1", "This may take several minute.", "", ""}, "p1 [en]: 'several minute'"},
      {{"p2", "", "", "Cela peut prendre plusieurs minute."}, "p2 [fr]: 'plusieurs minute'"},
      {{"p3", "", "", "répartition des touches externe"}, "p3 [fr]: 'touches externe'"},
      {{"p4", "", "", "Menu d'entré"}, "p4 [fr]: 'd'entré' where a noun is wanted"},
      {{"p5", "distribution of the button", "Verteilung der Tasten", "répartition des touches"},
       "p5 [en]: a singular where the other languages have a plural"},
      {{"v10", "", "SIP-Telefon öffne", ""}, "v10 [de]: a first-person 'öffne'"},
      // A code that the languages of a row write alike, cut in one of them.
      {{"c1", "%1 cannot be shown: 0x%2", "%1 kann nicht angezeigt werden: 0%2", ""}, "c1 [de]: the English text's '0X'"},
      {{"c2", "Create the SIP trunk.", "", "Créer la ligne réseau SI."}, "c2 [fr]: the English text's 'SIP'"},
      {{"c3", "Not reachable (H.323).", "Nicht erreichbar (.323).", ""}, "c3 [de]: the English text's 'H.323'"},
      // A sentence's end cut in one language, or a caption's mark; each fault gives both texts.
      {{"e1", "The file was saved.", "Die Datei wurde gespeichert", "Le fichier a été enregistré."},
       "e1 [de]: the sentence ends with no mark where en ends with '.': Die Datei wurde gespeichert | en: The file was saved."},
      {{"e2", "Name", "Name:", "Nom :"}, "e2 [en]: the sentence ends with no mark where de ends with ':': Name | de: Name:"},
      {{"e3", "Delete the file?", "Die Datei löschen?", "Supprimer le fichier"}, "e3 [fr]: the sentence ends with no mark where en ends with '?'"},
      {{"e4", "&Upload.", "Ü&bertragen...", "&Transférer\u2026"}, "e4 [en]: the sentence ends with an abbreviation's '.' where de ends with '\u2026'"},
      {{"e5", "The file is saved!", "Die Datei ist gespeichert.", ""}, "e5 [de]: the sentence ends with '.' where en ends with '!'"},
      // A closing quotation mark cut, in each language's style.
      {{"m1", "Click on \"Next\".", "Klicken Sie auf „Weiter.", "Cliquez sur « Suivant »."},
       "m1 [de]: a quotation mark without its closing one: Klicken Sie auf „Weiter. | en: Click on \"Next\"."},
      {{"m2", "", "", "Cliquez sur « Suivant."}, "m2 [fr]: a quotation mark without its closing one"},
      {{"m3", "Delete '%1!s!?", "", ""}, "m3 [en]: a quotation mark without its closing one"},
      {{"m4", "Click on \"Next.", "", ""}, "m4 [en]: a quotation mark without its closing one"},
      // An access letter dropped in one language.
      {{"a1", "&Delete", "Löschen", "&Supprimer"}, "a1 [de]: 0 access letters where en has 1: Löschen | en: &Delete"},
      {{"a2", "Add", "&Hinzufügen", "Aj&outer"}, "a2 [en]: 0 access letters where de has 1"},
      // One moved off its letter.
      {{"a3", "2&.", "&2.", "&2."}, "a3 [en]: an access mark before '.', no letter: 2&."},
      {{"a4", "", "Name&", ""}, "a4 [de]: an access mark before the end, no letter"},
      {{"a5", "&Name", "N&ame", "&\u00c9diter"}, ""},  // each language's own letter, an accented one too
      // A button named without quotation marks.
      {{"q4", "To set up the lines, click Finis.", "", ""}, "q4 [en]: no button or caption \"Finis\""},
      {{"q5", "", "", "Elles ne pourront être modifiées qu'après avoir cliqué sur « Applique »."},
       "q5 [fr]: no button or caption \"Applique\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name);
    const auto faults = faults_of(c.row);
    if (c.fault.empty()) {
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
      continue;
    }
    const bool named = std::any_of(faults.begin(), faults.end(),
                                   [&](const std::string& f) { return f.find(c.fault) != std::string::npos; });
    EXPECT_TRUE(named) << ::testing::PrintToString(faults);
  }
}

// Every resource table of the tree that its module's tests do not read, as a person reads it in
// the window; an exception listed for one of them that it no longer needs is told too.
TEST(TableTexts, EveryTableWithoutATestOfItsOwn) {
  std::ifstream list(RESOURCE_TABLES);
  ASSERT_TRUE(list) << RESOURCE_TABLES;
  int tables = 0;
  std::vector<std::string> modules;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    const size_t slash = path.find_last_of('/');
    const std::string module = path.substr(slash + 1, path.size() - slash - 1 - std::string(".res.tsv").size());
    for (const std::string& fault : ui::standard_captions_faults(ui::table_file_rows(path), module))
      ADD_FAILURE() << module << " " << fault;
    modules.push_back(module);
    ++tables;
  }
  EXPECT_GT(tables, 10);  // the team folders, the root, the list pane, ...
  for (const std::string& unused : ui::unused_exceptions())
    if (std::find(modules.begin(), modules.end(), unused.substr(0, unused.find(' '))) != modules.end())
      ADD_FAILURE() << "text_exceptions.tsv: " << unused << " is not needed";
}

// The tables' escapes read as their generators read them; comments and blank lines skipped.
TEST(TextCheck, ReadsATableFile) {
  const std::string path = ::testing::TempDir() + "/text_check_table.tsv";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("# a comment\n\n1\tOne\\nline\tEine\\\\Zeile\n2\tTwo\\tcells\n", f);
    std::fclose(f);
  }
  const auto lines = ui::read_table(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, 3);
  EXPECT_EQ(lines[0].cells, (std::vector<std::string>{"1", "One\nline", "Eine\\Zeile"}));
  EXPECT_EQ(lines[1].cells, (std::vector<std::string>{"2", "Two\tcells"}));
  EXPECT_THROW(ui::read_table(path + ".none"), std::runtime_error);
}

}  // namespace

// Two captions of one dialog with one access letter, in any of its languages, are named with the
// dialog; a hidden control's letter and another dialog's do not count.
TEST(TableTexts, ALetterTwoCaptionsOfADialogShareIsNamed) {
  const ui::DialogRes dialogs[] = {{300, 0, {"Name", "Name", "Nom"}, {}, ""},
                                   {301, 0, {"Number", "Nummer", "Numéro"}, {}, ""}};
  const ui::ControlRes controls[] = {
      {300, 10, ui::Kind::Check, 0, {"&Offline", "&Offline", "&Hors ligne"}, {}, ""},
      {300, 11, ui::Kind::Check, 0, {"O&nline", "&Online", "&En ligne"}, {}, ""},
      {300, 12, ui::Kind::Button, ui::kStyleHidden, {"&Name", "&Name", "&Nom"}, {}, ""},
      {301, 13, ui::Kind::Button, 0, {"O&nline", "O&nline", "En &ligne"}, {}, ""},
  };
  const ui::ModuleResources module{"lettertest", dialogs, controls, {}, {}, {}, {}};
  const std::vector<std::string> faults = ui::module_text_faults(module);
  EXPECT_EQ(faults, (std::vector<std::string>{"DIALOG 300: Alt+O: Offline | Online [de]"}));
}
