// The field checks of the web root's check scripts, one table of cases per function.
// usage: node check_scripts_test.js <web root>
const fs = require('fs');
const path = require('path');
const root = process.argv[2];
for (const file of ['check_number.js', 'check_call_number.js', 'check_alphanum.js', 'check_uri.js', 'check_ivmboxrnr.js'])
  (0, eval)(fs.readFileSync(path.join(root, 'jscripts', file), 'utf8'));

const cases = [
  ['FunctionCheckNotEmpty', [['x', true], ['  ', false], ['', false]]],
  ['FunctionCheckNumber', [['0815', true], ['12a', false], ['', false], ['-1', false]]],
  ['FunctionCheckCallNumber', [['*31#', true], ['100', true], ['10 0', false], ['', false]]],
  ['FunctionCheckFilter', [['1??', true], ['', true], ['1a', false]]],
  ['FunctionCheckAlphanum', [['Sales team', true], ["O'Brien", false], ['<b>', false]]],
  ['FunctionCheckAlphanum2', [['sales_1', true], ['a b', false]]],
  ['FunctionCheckEMail', [['a@b.org', true], ['', true], ['a@b', false], ['a b@c.de', false], ['x"@y.z', false]]],
  ['FunctionCheckIPAddress', [['10.0.0.1', true], ['256.1.1.1', false], ['1.2.3', false], ['1.2.3.4.5', false], ['a.b.c.d', false]]],
  ['FunctionCheckURI', [['sip:100@10.0.0.1', true], ['http://x/y?a=b', true], ["x'><script>", false], ['a b', false]]],
  ['FunctionCheckIvmBoxRnr', [['1234', true], ['', false], ['123456789', false]]],
  ['FunctionCheckFilename', [['music_1.wav', true], ['.hidden', false], ['../x', false], ['a/b', false]]],
];
let failed = 0, passed = 0;
for (const [name, table] of cases) {
  for (const [input, want] of table) {
    const got = globalThis[name](input);
    if (got === want) passed++;
    else { failed++; console.log(`FAIL ${name}(${JSON.stringify(input)}) = ${got}, want ${want}`); }
  }
}
const range = [[['5', 0, 250], true], [['251', 0, 250], false], [['x', 0, 9], false]];
for (const [args, want] of range) {
  if (FunctionCheckRange(...args) === want) passed++;
  else { failed++; console.log(`FAIL FunctionCheckRange(${args}) want ${want}`); }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
