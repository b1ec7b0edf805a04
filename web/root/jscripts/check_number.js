// Field checks of the page forms (FunctionValidate): not empty, numbers and number ranges.
function FunctionCheckNotEmpty(value) {
  return String(value).replace(/^\s+|\s+$/g, '').length > 0;
}
function FunctionCheckNumber(value) {
  return /^[0-9]+$/.test(String(value));
}
function FunctionCheckRange(value, minimum, maximum) {
  if (!/^[0-9]+$/.test(String(value))) return false;
  var n = parseInt(value, 10);
  return n >= minimum && n <= maximum;
}
