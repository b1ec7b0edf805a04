// The summary page empties the navigation frame of the application left before.
if (parent && parent.FrameTree && parent.FrameTree.location &&
    parent.FrameTree.location.pathname != '/home-left.html') {
  parent.FrameTree.location.href = '/home-left.html';
}
