#version 440

// One pass of a Gaussian blur along one direction. `texel` is one pixel of
// the item along that direction in texture coordinates, `sigma` the
// deviation in pixels (none below 0.01). Texels up to 2.5 sigma away (at
// most 32) count; they are read in pairs between two texels, where linear
// filtering blends the pair in proportion to its weights, so that a pass
// reads at most 33 texels. The deviation is a uniform: any value uses this
// one program.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel;
    float sigma;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    if (sigma > 0.01) {
        float radius = min(ceil(sigma * 2.5), 32.0);
        float spread = 2.0 * sigma * sigma;
        for (int k = 0; k < 16; ++k) {
            float i = float(2 * k + 1);
            if (i > radius)
                break;
            float w1 = exp(-(i * i) / spread);
            float w2 = i + 1.0 <= radius ? exp(-((i + 1.0) * (i + 1.0)) / spread) : 0.0;
            float w = w1 + w2;
            vec2 offset = texel * ((i * w1 + (i + 1.0) * w2) / w);
            sum += w * (texture(source, qt_TexCoord0 + offset) + texture(source, qt_TexCoord0 - offset));
            total += 2.0 * w;
        }
    }
    fragColor = sum / total * qt_Opacity;
}
