-- Word export: keep only images carried inside the page itself. Any other source would be read from
-- the disk or fetched from the network when the document is written, and end up in it.
function Image(image)
  if image.src:sub(1, 5) ~= "data:" then
    return {}
  end
end
