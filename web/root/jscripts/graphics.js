// Icon feedback of the portal pages: set (pointer over), dwn (pressed) and res (back to rest)
// for an image named by the page.
function graphicsImage(name) {
  return document.images ? document.images[name] : null;
}
function set(name) {
  var image = graphicsImage(name);
  if (image) { image.style.opacity = '0.85'; image.style.outline = '2px solid #1680AB'; }
}
function dwn(name) {
  var image = graphicsImage(name);
  if (image) { image.style.opacity = '0.6'; }
}
function res(name) {
  var image = graphicsImage(name);
  if (image) { image.style.opacity = '1'; image.style.outline = 'none'; }
}
