// Field checks of the page forms: call numbers (digits, '*' and '#') and number filters (the
// same with '?' for any digit).
function FunctionCheckCallNumber(value) {
  return /^[0-9*#]+$/.test(String(value));
}
function FunctionCheckFilter(value) {
  return /^[0-9*#?]*$/.test(String(value));
}
