# Draws the picture the request asks for: "width" by "height" pixels of "bytes" bytes (width * height * 4 when
# left out), byte i being i % 251. A "side" of "text" returns the width as a string.
class sized(abstractscreenrenderer):
    def render(self, state):
        self.width = int(state.get("width", "4"))
        self.height = int(state.get("height", "2"))
        if state.get("side") == "text":
            self.width = str(self.width)
        count = int(state.get("bytes", str(int(state.get("width", "4")) * self.height * 4)))
        return bytes(i % 251 for i in range(count))
