// Element look-up of atoms: keys from labels, the unknown element, and the
// colour of bond ends.
#include <gtest/gtest.h>

#include "model/crystal_structure.h"
#include "model_fixture.h"

using dvz::Atom;
using dvz::ElementTable;

TEST(ElementTable, KeysFromLabels) {
  // useelements replaces the shared ElementTable, so every element number checked below follows
  // this record order: C, Cl, O, Ca, H.
  dvztest::useelements({dvztest::element("C", 0.77f, 0.1f), dvztest::element("Cl", 0.99f, 0.1f),
                        dvztest::element("O", 0.73f, 0.1f), dvztest::element("Ca", 1.74f, 0.1f),
                        dvztest::element("H", 0.32f, 0.1f)});
  struct Case {
    const char* label;
    const char* key;
    int number;
  };
  // The key is the label's letters lower-cased, with digits and punctuation dropped ("C12A" gives
  // "ca", "CL_3'" gives "cl"). Numbers count records from one (C 1, Cl 2, O 3, Ca 4), and a key
  // that names no record, such as "" or "xx", gets elementCount - 1, here 4.
  const Case cases[] = {{"O1", "o", 3}, {"Cl2", "cl", 2}, {"C12A", "ca", 4}, {"c", "c", 1},
                        {"CL_3'", "cl", 2}, {"123", "", 4}, {"Xx9", "xx", 4}};
  for (const Case& c : cases) {
    // The constructor resolves the element from the label against whatever table is installed at
    // that moment.
    const Atom atom(c.label, 0, 0, 0);
    EXPECT_EQ(atom.elementKey, c.key) << c.label;
    EXPECT_EQ(atom.elementNumber, c.number) << c.label;
    EXPECT_EQ(atom.label, c.label);
    EXPECT_EQ(atom.initialised, 1);
  }
  // The search lower-cases the table's symbols as it goes.
  for (int i = 0; i < ElementTable.elementCount; ++i) {
    const std::string& symbol = ElementTable.records[i].elementSymbol;
    for (char ch : symbol) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << symbol;
  }
  const Atom cl("Cl1", 1, 2, 3);
  EXPECT_EQ(cl.elementSymbol, "cl");
  EXPECT_FLOAT_EQ(cl.covalentRadius, 0.99f);
  EXPECT_TRUE(cl.elementFound);
}

TEST(ElementTable, UnknownElementIsGreyQ) {
  dvztest::useelements({dvztest::element("C", 0.77f, 0.1f), dvztest::element("N", 0.75f, 0.1f)});
  const Atom unknown("Zz1", 0, 0, 0);
  EXPECT_EQ(unknown.elementSymbol, "q");
  EXPECT_EQ(unknown.elementNumber, 1);  // elementCount - 1
  EXPECT_FALSE(unknown.elementFound);
  EXPECT_FLOAT_EQ(unknown.covalentRadius, 0.01f);
  EXPECT_FLOAT_EQ(unknown.bondTolerance, 0.01f);
  EXPECT_FLOAT_EQ(unknown.weight, 0.1f);
  EXPECT_FLOAT_EQ(unknown.red, 0.4f);
  // Its bond ends carry no element number and are drawn grey, not in the
  // colour of the element that its number would name.
  EXPECT_EQ(dvz::BondElement(unknown), 0.0f);
  EXPECT_EQ(dvz::BondEndColour(dvz::BondElement(unknown)), dvz::UNKNOWNCOLOUR);
  // A number inside the table (2, the N record) gives that record's colour, while 3, past the last
  // of two records, and -1 both fall back to UNKNOWNCOLOUR.
  EXPECT_EQ(dvz::BondEndColour(2.0f), (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(dvz::BondEndColour(3.0f), dvz::UNKNOWNCOLOUR);
  EXPECT_EQ(dvz::BondEndColour(-1.0f), dvz::UNKNOWNCOLOUR);

  // With an empty table even a label of a common element resolves to -1, and no number has a
  // colour.
  dvztest::useelements({});
  EXPECT_EQ(Atom("C1", 0, 0, 0).elementNumber, -1);
  EXPECT_EQ(dvz::BondEndColour(1.0f), dvz::UNKNOWNCOLOUR);
}

TEST(ElementTable, NewTableLooksUpEveryAtomAgain) {
  dvztest::useelements({});
  dvz::CrystalStructure structure;
  structure.AddAtomToMolecule("N1", 0.1f, 0.2f, 0.3f, 0);
  EXPECT_EQ(structure.inputMolecules[0]->GetAtom(0)->elementSymbol, "q");
  // The trailing 0, 0, 1 of the N record reappear below as the atom's blue of 1.
  const std::vector<dvz::ElementRecord> records = {dvztest::element("C", 0.77f, 0.1f),
                                                   dvztest::element("N", 0.75f, 0.1f, 0, 0, 1)};
  // Installing a table through the structure looks up atoms that already exist again and also
  // replaces the shared ElementTable, whose elementCount becomes 2.
  structure.SetElementTable(records.data(), 2);
  const Atom* n1 = structure.inputMolecules[0]->GetAtom(0);
  EXPECT_EQ(n1->elementSymbol, "n");
  EXPECT_EQ(n1->elementNumber, 2);
  EXPECT_FLOAT_EQ(n1->blue, 1.0f);
  EXPECT_EQ(ElementTable.elementCount, 2);
}
