#version 440

// A soft gradient between four colours that drift slowly: each colour sits at
// a point that circles near one corner, every pixel takes the colours in
// proportion to the inverse square of its distance to their points, and the
// pixel's position is first bent by a sine warp (its frequency in waves per
// side, its amplitude in units of the item's size).

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float time;
    float frequency;
    float amplitude;
    vec4 color0;
    vec4 color1;
    vec4 color2;
    vec4 color3;
};

float weight(vec2 p, vec2 q)
{
    vec2 d = p - q;
    return 1.0 / (dot(d, d) + 0.02);
}

void main()
{
    vec2 uv = qt_TexCoord0;
    float t = time;
    vec2 warped = uv + amplitude * vec2(sin(uv.y * frequency + t * 0.9), cos(uv.x * frequency - t * 0.7));

    vec2 p0 = vec2(0.20 + 0.12 * sin(t * 0.31), 0.22 + 0.12 * cos(t * 0.27));
    vec2 p1 = vec2(0.80 + 0.12 * cos(t * 0.23), 0.18 + 0.12 * sin(t * 0.37));
    vec2 p2 = vec2(0.22 + 0.12 * cos(t * 0.29), 0.80 + 0.12 * sin(t * 0.21));
    vec2 p3 = vec2(0.78 + 0.12 * sin(t * 0.33), 0.82 + 0.12 * cos(t * 0.25));

    float w0 = weight(warped, p0);
    float w1 = weight(warped, p1);
    float w2 = weight(warped, p2);
    float w3 = weight(warped, p3);
    vec4 color = (color0 * w0 + color1 * w1 + color2 * w2 + color3 * w3) / (w0 + w1 + w2 + w3);
    // The colours arrive premultiplied.
    fragColor = color * qt_Opacity;
}
