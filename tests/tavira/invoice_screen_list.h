// The invoice list of the screen test: three outgoing invoices in the
// Hungarian tag set, the first with two lines.
#pragma once

// Three szamla elements, L-1 to L-3. Only L-1 has a teljdatum, a buyer adoszam and cim, and an
// afarovat summary whose figures agree: 27 percent of 1000 is 270, and 1000 + 270 = 1270, which is
// also its bruttoarossz. Its second termek_szolgaltatas_tetelek line (Körte) has only a name and a
// menny, with no prices. L-2 and L-3 have just a buyer name and a bruttoarossz of 500 and 700.
inline const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<szamlak xmlns="http://schemas.nav.gov.hu/2013/szamla">
 <szamla><fejlec><szlasorszam>L-1</szlasorszam><szladatum>2024-03-01</szladatum><teljdatum>2024-03-01</teljdatum></fejlec>
  <vevo><nev>Első Vevő</nev><adoszam>12345678-2-41</adoszam><cim><iranyitoszam>1111</iranyitoszam><telepules>Budapest</telepules></cim></vevo>
  <termek_szolgaltatas_tetelek><termeknev>Alma</termeknev><menny>10</menny><nettoar>1000</nettoar><bruttoar>1270</bruttoar></termek_szolgaltatas_tetelek>
  <termek_szolgaltatas_tetelek><termeknev>Körte</termeknev><menny>1</menny></termek_szolgaltatas_tetelek>
  <osszesites><afarovat><nettoar>1000</nettoar><adokulcs>27</adokulcs><adoertek>270</adoertek><bruttoar>1270</bruttoar></afarovat>
  <vegosszeg><bruttoarossz>1270</bruttoarossz></vegosszeg></osszesites></szamla>
 <szamla><fejlec><szlasorszam>L-2</szlasorszam><szladatum>2024-03-02</szladatum></fejlec>
  <vevo><nev>Második</nev></vevo><osszesites><vegosszeg><bruttoarossz>500</bruttoarossz></vegosszeg></osszesites></szamla>
 <szamla><fejlec><szlasorszam>L-3</szlasorszam><szladatum>2024-03-03</szladatum></fejlec>
  <vevo><nev>Harmadik</nev></vevo><osszesites><vegosszeg><bruttoarossz>700</bruttoarossz></vegosszeg></osszesites></szamla>
</szamlak>
)";

