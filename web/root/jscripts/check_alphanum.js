// Field checks of the page forms: names, e-mail addresses, IP addresses and file names.
function FunctionCheckAlphanum(value) {
  return /^[A-Za-z0-9 _.\-]*$/.test(String(value));
}
function FunctionCheckAlphanum2(value) {
  return /^[A-Za-z0-9_.\-]*$/.test(String(value));
}
function FunctionCheckEMail(value) {
  var text = String(value);
  return text.length == 0 || /^[^@\s'"<>]+@[^@\s'"<>]+\.[^@\s'"<>]+$/.test(text);
}
function FunctionCheckIPAddress(value) {
  var parts = String(value).split('.');
  if (parts.length != 4) return false;
  for (var i = 0; i < 4; i++) {
    if (!/^[0-9]{1,3}$/.test(parts[i]) || parseInt(parts[i], 10) > 255) return false;
  }
  return true;
}
function FunctionCheckFilename(value) {
  return /^[A-Za-z0-9_\-][A-Za-z0-9_.\-]*$/.test(String(value));
}
